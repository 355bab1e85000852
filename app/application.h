// Program-wide settings of the window program, shared by its entry point and
// the start-up benchmark so that both start the same way.
#pragma once

namespace qoril::app {

// Names the application, sets a font that renders the Chinese captions and
// loads Qt's own Chinese translations. Call once, after the QApplication
// exists.
void ConfigureApplication();

}  // namespace qoril::app
