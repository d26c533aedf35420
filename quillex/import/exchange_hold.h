// What one exchange keeps from its export until its import is over, whatever happens to the utility
// and the scene while the painting application works.
#pragma once

#include "record/utility_record.h"

class ExchangeHold {
  public:
    // Takes the record's host interface, scene root and export lists: the utility's panel may close
    // during the wait, which clears the record and would free the lists. Holds a reference on every
    // exported geometry object and material, so that none of them is freed during the wait, and no
    // object made meanwhile can take its address and be mistaken for it by the import.
    explicit ExchangeHold(UtilityRecord& record);
    // Releases the references (what the scene let go of meanwhile is freed now) and frees the lists.
    ~ExchangeHold();
    ExchangeHold(const ExchangeHold&) = delete;
    ExchangeHold& operator=(const ExchangeHold&) = delete;

    // The record that the import works on: the taken interface, root and lists.
    UtilityRecord& Record() { return exchange; }

  private:
    // Calls hold on every exported geometry object and on the material of every filled slot.
    template <class Hold> void ForEachTarget(Hold hold) const;

    UtilityRecord exchange;
};
