// The utility object: opening and closing its rollup page in the host's Utilities panel.
#include "utility/quillmere_exchange.h"

#include "materials/export_lists.h"
#include "resources/resource.h"
#include "resources/resource_strings.h"
#include "utility/module_activation.h"
#include "utility/rollup_page.h"

QuillmereExchange theQuillmereExchange;

QuillmereExchange::~QuillmereExchange() {
    ClearExportLists(*this);
}

void QuillmereExchange::BeginEditParams(Interface* ip, IUtil* iu) {
    utilityPanel = iu;
    hostInterface = ip;
    rootNode = ip->GetRootNode();
    // The page is a dialog of the module's resources, made in the module's context like its dialogs.
    ModuleActivation activation;
    rollupPage = ip->AddRollupPage(moduleInstance, MAKEINTRESOURCEA(IDD_QUILLMERE_PANEL), RollupDialogProc,
                                   LoadResourceString(IDS_UTILITY_NAME), 0, 0, ROLLUP_CAT_STANDARD);
}

void QuillmereExchange::EndEditParams(Interface* ip, IUtil*) {
    // The pick mode ends first: its ExitMode still needs the page's button.
    ip->ClearPickMode();
    utilityPanel = nullptr;
    hostInterface = nullptr;
    // Destroying the page releases pickButton and empties the export lists.
    ip->DeleteRollupPage(rollupPage);
    rollupPage = nullptr;
}
