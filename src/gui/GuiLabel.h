#pragma once
#include "gui/GuiCacheLabel.h"
#include "gui/GuiDrawnItem.h"

namespace Mox {

// One line of text placed by its anchors; its y is the text's baseline.
class GuiLabel : public GuiDrawnItem<GuiLabel>
{
public:
    virtual const char* GetText();
    // Then layout: the width follows the text.
    virtual void SetText(const char* text);
    // No layout.
    virtual void SetLabel(GuiCacheLabel* drawn) { label = drawn; }
    virtual GuiCacheLabel* GetLabel() { return label; }

    GuiCacheLabel* label = nullptr; // not owned: the GUI cache keeps it

    GuiCacheLabel* Drawn() { return label; }

protected:
    void Place() override;
};

} // namespace Mox
