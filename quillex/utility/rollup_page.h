// The utility's rollup page (dialog 103): six buttons that start exchanges and edit the settings.
#pragma once

#include "max.h"

// Dialog procedure of the rollup page; it always acts on theQuillmereExchange.
INT_PTR CALLBACK RollupDialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
