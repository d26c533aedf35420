// Identifiers of the module's resources: dialogs, their controls and the string table.
#pragma once

#define IDD_QUILLMERE_PANEL 103
#define IDD_QUILLMERE_WAIT 116

#define IDC_EXPORT_OBJECT 1002
#define IDC_SET_APPLICATION_PATH 1095
#define IDC_EXPORT_SELECTED 1096
#define IDC_EXPORT_SCENE 1097
#define IDC_SET_TEXTURE_PATH 1098

#define IDS_UTILITY_NAME 30619
#define IDS_CHOOSE_TEXTURE_PATH 30621
#define IDS_LIB_DESCRIPTION 30665
#define IDS_UVW_CLASS_NAME 30681
