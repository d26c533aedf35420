// Classes of a test plug-in module for the host's own tests: a modifier that logs its calls and
// moves vertices, its local data, and a scene-level object that carries a text.
#pragma once

#include "hostapi.h"

#include <string>
#include <vector>

const Class_ID TEST_MODIFIER_CLASS_ID(0x7e570001, 0x1);
const Class_ID TEST_SCENE_OBJECT_CLASS_ID(0x7e570002, 0x2);

// What the test modifiers did, one entry per ModifyObject call: "<tag> <class name of input>".
std::vector<std::string>& ModifierLog();

// Local data of the test modifier: a number, counted while alive.
class TestLocalData : public LocalModData {
  public:
    explicit TestLocalData(int value = 0) : value(value) { ++live; }
    ~TestLocalData() override { --live; }
    LocalModData* Clone() override { return new TestLocalData(value); }
    int value;
    static int live;
};

// Moves every vertex of a mesh by `offset` plus the context's local value along x, and logs;
// saves its tag and offset.
class TestModifier : public Modifier {
  public:
    explicit TestModifier(const char* tag = "", Point3 offset = Point3(0.0f, 0.0f, 0.0f))
        : tag(tag), offset(offset) {}
    Class_ID ClassID() override { return TEST_MODIFIER_CLASS_ID; }
    void GetClassName(CStr& s) override { s = "Test Modifier"; }
    ULONG ChannelsUsed() override { return GEOM_CHANNEL; }
    ULONG ChannelsChanged() override { return GEOM_CHANNEL; }
    Class_ID InputType() override { return input; }
    Interval LocalValidity(TimeValue) override { return validity; }
    void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;
    IOResult SaveLocalData(ISave* isave, LocalModData* ld) override;
    IOResult LoadLocalData(ILoad* iload, LocalModData** pld) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    std::string tag;
    Point3 offset;
    Class_ID input = triObjectClassID;
    Interval validity = FOREVER;
    Object* lastInput = nullptr;
};

// A scene-level reference target with one text, like a plug-in's scene state object.
class TestSceneObject : public ReferenceTarget {
  public:
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return TEST_SCENE_OBJECT_CLASS_ID; }
    void GetClassName(CStr& s) override { s = "Test Scene Object"; }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    std::string text;
};

// Descriptors of the two classes, as a plug-in module would offer them.
ClassDesc* TestModifierDesc();
ClassDesc* TestSceneObjectDesc();
