// The host's colour manager: the colours of its user interface by identifier.
#include "host_ui_state.h"

namespace {

// Identifiers of the colours plug-ins ask for.
enum HostColor {
    COLOR_ID_BACKGROUND,
    COLOR_ID_TEXT,
    COLOR_ID_HILIGHT,
    COLOR_ID_SHADOW,
    COLOR_ID_ACTIVE_COMMAND
};

class HostColorManager : public IColorManager {
  public:
    COLORREF GetColor(int id) override {
        switch (id) {
        case COLOR_ID_TEXT:
            return GetSysColor(COLOR_BTNTEXT);
        case COLOR_ID_HILIGHT:
            return GetSysColor(COLOR_BTNHIGHLIGHT);
        case COLOR_ID_SHADOW:
            return GetSysColor(COLOR_BTNSHADOW);
        case COLOR_ID_ACTIVE_COMMAND:
            return RGB(255, 214, 64); // the yellow of a command that is active, such as a pick mode
        default:
            return GetSysColor(COLOR_BTNFACE);
        }
    }
};

} // namespace

IColorManager* GetColorManager() {
    static HostColorManager manager;
    return &manager;
}
