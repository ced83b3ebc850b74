#pragma once
// qzFullContainer: a container that always covers its parent. Its position is pinned to the
// parent's origin; while attached its size is the parent's, followed through the parent's
// `resized` (through the virtual setSize, so subclasses see each change). Detached, it keeps
// the size it stored last.
#include "qzContainer.h"

class qzFullContainer : public qzContainer {
public:
    // Starts listening to its own attached and detached events.
    qzFullContainer();
    // Stops listening, to the parent's resized too when still attached.
    ~qzFullContainer() override;

    // Ignores the argument: the position stays (0, 0).
    void setPosition(const ofVec2f& position) override;
    using qzContainer::setPosition;
    // The parent's size while attached, else the stored size.
    ofVec2f getSize() const override;

private:
    void onAttached(ofEventArgs& args);             // follow the new parent
    void onDetached(ofEventArgs& args);             // stop following; parent still set
    void onParentResized(qzResizedEventArgs& args); // setSize with the parent's new size
};
