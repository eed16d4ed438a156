/*
 * Climbs the parent chain, stopping at the first hidden component; only the topmost is asked about
 * the desktop.
 */
#include "editors/ShownWindow.h"

bool isInShownWindow (const juce::Component& component)
{
    for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;
        if (c->getParentComponent() == nullptr)
            return c->isOnDesktop();
    }
    return false;
}
