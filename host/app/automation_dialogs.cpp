// qhost answers dialogs with the same watcher as the tests: its one source is compiled into both.
#include "../../tests/support/dialog_watcher.cpp"
