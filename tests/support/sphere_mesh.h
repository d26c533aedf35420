// A sphere as the painter reads one from an exchange file, for the chart tests and the painter's
// benchmark.
#pragma once

#include "painter/core/exchange_scene.h"

// A sphere of the given radius round the origin with `segments` rings and 2 x `segments` meridians:
// every ring, the poles too, has a vertex per meridian, and the faces at the poles are triangles of a
// ring and its pole. Key, name and slots are left empty.
ExchangeMesh SphereMesh(int segments, double radius);
