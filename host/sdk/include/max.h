// Umbrella header of the host SDK: everything a plug-in module needs.
#pragma once

#include "win32_types.h"
#include "max_types.h"
#include "class_ids.h"
#include "animatable.h"
#include "mesh.h"
#include "object.h"
#include "modifier.h"
#include "inode.h"
#include "mtl.h"
#include "interface.h"
#include "hold.h"
#include "plugapi.h"
