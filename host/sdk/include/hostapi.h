// What the host application itself (and tests that play the host) use beyond the plug-in SDK:
// built-in object kinds to build scenes with, and the host's scene files.
#pragma once

#include "max.h"

// Primitives: geometry objects that evaluate to triangle meshes. With SetGenUVW(TRUE) (the
// default for these) their meshes carry map channel 1.
HOSTCORE_API GeomObject* NewBoxObject(float length, float width, float height);
HOSTCORE_API GeomObject* NewPlaneObject(float length, float width, int lengthSegs, int widthSegs);
HOSTCORE_API GeomObject* NewSphereObject(float radius, int segments);
// A bone, and the second object class that is never painted: geometry that renders a mesh.
HOSTCORE_API GeomObject* NewBoneObject();
HOSTCORE_API GeomObject* NewNeverPaintedObject();
// Not geometry
HOSTCORE_API ShapeObject* NewSplineShape();
HOSTCORE_API HelperObject* NewDummyObject();
HOSTCORE_API HelperObject* NewTargetObject();

// Host scene files. Both return 1 on success; on failure 0 and a message for the user in error.
HOSTCORE_API int SaveSceneFile(Interface* ip, const char* path, CStr& error);
HOSTCORE_API int LoadSceneFile(Interface* ip, const char* path, CStr& error);
// Test switch for scene-file saves, as on a full disk: the n-th write (ISave::Write or WriteCString)
// from now fails, writing nothing and returning IO_ERROR; 0: none fails.
HOSTCORE_API void SetHostWriteFailureAt(unsigned long long n);

#ifndef _WIN32
// The native build shows no message boxes: each MessageBoxA call is recorded, oldest first, and
// answered with the answer set here (IDOK until set).
HOSTCORE_API int RecordedMessageBoxCount();
HOSTCORE_API const char* RecordedMessageBoxText(int i);
HOSTCORE_API const char* RecordedMessageBoxCaption(int i);
HOSTCORE_API UINT RecordedMessageBoxType(int i);
HOSTCORE_API void ClearRecordedMessageBoxes();
HOSTCORE_API void SetMessageBoxAnswer(int answer);
#endif
