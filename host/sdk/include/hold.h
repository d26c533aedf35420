// The host's undo. Changes made between theHold.Begin() and theHold.Accept(name) become one named step:
// Undo takes the whole step back, Redo makes it again, and the scene's viewports are redrawn after each.
// The host's own setters (node object and material references, modifier stacks, material, shader and
// bitmap texture values) record what they change while the hold is on, so that a plug-in only brackets
// its changes; a plug-in's own data is recorded with a RestoreObj of its own.
#pragma once

#include "max_types.h"

// One recorded change. The hold owns it and deletes it when its step is forgotten.
class HOSTCORE_API RestoreObj : public MaxHeapOperators {
  public:
    virtual ~RestoreObj() {}
    // Puts back the state from before the change. isUndo is nonzero for an undo, which keeps the state
    // it replaces for Redo; zero when the hold is cancelled.
    virtual void Restore(int isUndo) = 0;
    // Makes the change again, after an undo.
    virtual void Redo() = 0;
    // Bytes the record keeps.
    virtual int Size() { return 1; }
    virtual CStr Description() { return CStr("---"); }
};

class HOSTCORE_API Hold {
  public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Starts collecting changes; Begin and Accept (or Cancel) nest, and the outermost pair makes the step.
    void Begin();
    // Whether changes are being collected.
    int Holding();
    // Takes a record of a change just made, which the hold deletes when it is forgotten; while not holding
    // the record is deleted at once. A null record (memory ran out before the change could be recorded)
    // spoils the hold: see Accept.
    void Put(RestoreObj* rob);
    // Ends the outermost Begin: what was collected becomes the step `name`, the newest to undo, and the
    // steps that could be redone are forgotten. Nothing collected, no step. A hold that missed a change
    // (a record could not be allocated) would take back only a part of it: then no step is made, and
    // every step is forgotten, since older ones no longer match the scene.
    void Accept(const char* name);
    // Ends the hold and takes back what it collected.
    void Cancel();

    // Takes back the newest step, or makes the step last undone again; 1 when there was one (and the hold
    // is off), else 0. The viewports of the host's interface are redrawn after each.
    int Undo();
    int Redo();
    // The name of the step that Undo (Redo) would take, or null when there is none.
    const char* UndoName();
    const char* RedoName();
    // Forgets every step and what a hold collected; the host calls it when the scene goes (a reset, a
    // load, a node deleted), since the records point into it.
    void Reset();

  private:
    struct Data;
    Data* d;
};

HOSTCORE_API extern Hold theHold;
