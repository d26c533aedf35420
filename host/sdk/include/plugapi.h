// The plug-in module contract: class descriptors and the module's exported entry points.
#pragma once

#include "interface.h"

#define MAX_RELEASE 14000
#define MAX_API_NUM 38
#define MAX_SDK_REV 0
#define MAXVERSION(r, a, s) ((unsigned long)(((r) << 16) | ((a) << 8) | (s)))
#define VERSION_3DSMAX MAXVERSION(MAX_RELEASE, MAX_API_NUM, MAX_SDK_REV)

class FPInterface;

// Describes one class of a module to the host: identity, names, and how to create an instance.
class HOSTCORE_API ClassDesc {
  public:
    ClassDesc();
    virtual ~ClassDesc();
    virtual int IsPublic() = 0;
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual const char* ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const char* Category() = 0;
    virtual BOOL OkToCreate(Interface*) { return TRUE; }
    virtual BOOL HasClassParams() { return FALSE; }
    virtual int InitialRollupPageState() { return 0x7fffffff; }
    virtual const char* InternalName() { return nullptr; }
    virtual HINSTANCE HInstance() { return nullptr; }
    virtual int NumActionTables() { return 0; }
    virtual BOOL IsManipulator() { return FALSE; }
    // Interfaces the class publishes; none unless a descriptor adds them.
    int NumInterfaces() { return numInterfaces; }
    FPInterface* GetInterfaceAt(int i) { return i >= 0 && i < numInterfaces ? interfaces[i] : nullptr; }

  private:
    FPInterface** interfaces = nullptr;
    int numInterfaces = 0;
};

class ParamBlockDesc2;

// The parameter-block-aware descriptor.
class HOSTCORE_API ClassDesc2 : public ClassDesc {
  public:
    virtual int NumParamBlockDescs() { return 0; }
    virtual ParamBlockDesc2* GetParamBlockDesc(int) { return nullptr; }
    virtual ParamBlockDesc2* GetParamBlockDescByID(short) { return nullptr; }
};

// Exported entry points of a plug-in module, looked up by these names.
typedef const char* (*LibDescriptionFn)();
typedef int (*LibNumberClassesFn)();
typedef ClassDesc* (*LibClassDescFn)(int i);
typedef unsigned long (*LibVersionFn)();
