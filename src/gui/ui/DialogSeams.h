#pragma once

// Installs the windowed handlers of the message and file-dialog seams.
void installWidgetDialogs();
