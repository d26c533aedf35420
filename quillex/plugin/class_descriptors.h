// The module's three class descriptors: the utility, the saver node and the UV modifier.
#pragma once

#include "max.h"

ClassDesc* GetQuillmereExchangeDesc();
ClassDesc* GetSaverNodeDesc();
ClassDesc* GetUVModifierDesc();
