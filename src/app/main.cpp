// The program's entry: the main window, the application object, the kit's loop.
#include <cstdlib>
#include <memory>

#include "ofAppRunner.h"
#include "ofLog.h"
#include "testApp.h"

int main() {
    std::shared_ptr<ofAppBaseWindow> window = ofCreateWindow(testApp::mainWindowSettings());
    if (!window) {
        // A supervisor restarts a show that failed: no window must not look like a closed one.
        ofLogError("qzmapper") << "no main window (no display, or GLFW could not start): ending with status "
                               << EXIT_FAILURE;
        return EXIT_FAILURE;
    }
    auto app = std::make_shared<testApp>();
    ofRunApp(window, app);
    return ofRunMainLoop();
}
