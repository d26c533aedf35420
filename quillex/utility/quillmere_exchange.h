// The utility object: the one static QuillmereExchange that the host opens in its Utilities panel,
// which is also the record that exchanges work on.
#pragma once

#include "record/utility_record.h"

class QuillmereExchange : public UtilityObj, public UtilityRecord {
  public:
    QuillmereExchange() = default;
    ~QuillmereExchange() override;
    void BeginEditParams(Interface* ip, IUtil* iu) override;
    void EndEditParams(Interface* ip, IUtil* iu) override;
    void SelectionSetChanged(Interface*, IUtil*) override {}
    void DeleteThis() override {}
    void SetStartupParam(CStr) override {}
};

// The single instance, constructed when the module loads.
extern QuillmereExchange theQuillmereExchange;
