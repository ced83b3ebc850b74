// The program's entry: the main window, the application object, the kit's loop.
#include <memory>

#include "ofAppRunner.h"
#include "testApp.h"

int main() {
    std::shared_ptr<ofAppBaseWindow> window = ofCreateWindow(testApp::mainWindowSettings());
    auto app = std::make_shared<testApp>();
    ofRunApp(window, app);
    ofRunMainLoop();
    return 0;
}
