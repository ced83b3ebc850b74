// The program's entry: the main window, the application object, the kit's loop.
#include <memory>

#include "ofAppRunner.h"
#include "testApp.h"

int main() {
    ofGLFWWindowSettings settings;
    settings.width = 1280;
    settings.height = 960;
    settings.windowMode = OF_WINDOW;
    std::shared_ptr<ofAppBaseWindow> window = ofCreateWindow(settings);
    auto app = std::make_shared<testApp>();
    ofRunApp(window, app);
    ofRunMainLoop();
    return 0;
}
