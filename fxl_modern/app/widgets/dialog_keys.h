#pragma once

class QDialog;
class QPushButton;

namespace fxl::app {

// The keys of a dialog: Enter presses `main`, the dialog's main action, wherever the focus is,
// also right after another button was clicked (no other button becomes the default by taking
// the focus; a focused button is pressed with Space). An Enter that completes a value typed into
// a number or date field only takes that value and presses no button, since the teacher has yet
// to see what it changes; the next Enter is the main action. Escape cancels, as in every
// QDialog. Call it once all buttons and fields exist.
void set_main_action(QDialog& dialog, QPushButton* main);

} // namespace fxl::app
