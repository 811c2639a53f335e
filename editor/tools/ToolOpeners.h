#pragma once

class MainWindow;

// Gives each entry of the main window's Tools menu its dialog: the port monitors, the keyboard's
// scan codes, the speech wizards, the recorded-response analysis, the system information and the
// log viewer, each shown modally over the window.
void connectToolDialogs(MainWindow& window);
