// Defaults of the root classes: deletion through DeleteThis, ownership counted by holders.
#include "animatable.h"

Animatable::~Animatable() {}

void Animatable::DeleteThis() {
    delete this;
}

ReferenceTarget* ReferenceTarget::Clone(RemapDir&) {
    return nullptr;
}

void ReferenceTarget::DropRef() {
    if (--holders <= 0)
        DeleteThis();
}
