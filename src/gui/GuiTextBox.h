#pragma once
#include "gui/GuiCacheTextBox.h"
#include "gui/GuiDrawnItem.h"

namespace Mox {

// A word-wrapped block of text placed by its anchors; its y is the first baseline.
class GuiTextBox : public GuiDrawnItem<GuiTextBox>
{
public:
    virtual const char* GetText();
    // Wraps again, then layout.
    virtual void SetText(const char* text);
    // No layout.
    virtual void SetTextBox(GuiCacheTextBox* drawn) { textBox = drawn; }
    virtual GuiCacheTextBox* GetTextBox() { return textBox; }

    GuiCacheTextBox* textBox = nullptr; // not owned: the GUI cache keeps it

    GuiCacheTextBox* Drawn() { return textBox; }

protected:
    void Place() override;
};

} // namespace Mox
