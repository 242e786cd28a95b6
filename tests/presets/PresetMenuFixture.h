#pragma once

// A real processor, a plain parent component and a user preset menu over a
// temporary per-user folder ("APPDATA"), with helpers to read the menu as data
// and to answer its real dialogs through their buttons and keys.
#include "presets/PresetFormat.h"
#include "presets/UserPresetMenu.h"
#include "processor/WendrelAudioProcessor.h"
#include "tests/support/PeerInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/support/WindowFocus.h"

#include "PresetTestText.h"
#include "ScopedEnv.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace menutest
{
namespace fs = std::filesystem;
using tesmar::presets::UserPresetMenu;

// Lets JUCE deliver what is pending: button commands, modal callbacks, deletions.
inline void pump (int times = 3)
{
    for (int i = 0; i < times; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

using wendrel::test::pumpUntil;

// A valid preset file of this product, its checksum computed here.
inline std::string presetText (const std::string& name, const std::string& amountHex = "3e800000")
{
    return presettest::sealed (presettest::lines ({ "TESMAR-PRESET 1", "product Wndl", "name " + name, "params 1",
                                                    "p amount " + amountHex, "extras 0" }));
}

// The name and "amount" stored in a preset file, read without the code under test.
struct Stored
{
    std::string name;
    std::string amountHex;
};

inline Stored storedIn (const fs::path& file)
{
    Stored stored;
    const auto text = presettest::readFile (file);
    std::size_t pos = 0;

    while (pos < text.size())
    {
        auto end = text.find ('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const auto line = text.substr (pos, end - pos);
        if (line.rfind ("name ", 0) == 0)
            stored.name = line.substr (5);
        if (line.rfind ("p amount ", 0) == 0)
            stored.amountHex = line.substr (9);
        pos = end + 1;
    }

    return stored;
}

inline std::string hexOf (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    char digits[9] {};
    std::snprintf (digits, sizeof (digits), "%08x", bits);
    return digits;
}

// One dialog as the user sees it.
struct DialogView
{
    std::string title, message;
    std::vector<std::string> buttons;
    bool hasField = false;
    std::string fieldText;
};

inline juce::AlertWindow* frontDialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

inline DialogView viewOf (juce::AlertWindow& window)
{
    DialogView view;
    view.title = window.getName().toStdString();

    // The window describes itself to screen readers as "<title>. <message>".
    const auto description = window.getDescription().toStdString();
    const auto prefix = view.title + ". ";
    view.message = description.rfind (prefix, 0) == 0 ? description.substr (prefix.size()) : "<" + description + ">";

    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            view.buttons.push_back (button->getButtonText().toStdString());

    if (auto* field = window.getTextEditor ("name"))
    {
        view.hasField = true;
        view.fieldText = field->getText().toStdString();
    }

    return view;
}

// The built menu as lines: "---", "# header", "<id> <text>[ disabled][ ticked]",
// "> <sub-menu>[ disabled] {<its lines, comma-separated>}".
inline std::vector<std::string> dump (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        std::string line;

        if (item.isSeparator)
            line = "---";
        else if (item.isSectionHeader)
            line = "# " + item.text.toStdString();
        else if (item.subMenu != nullptr)
        {
            line = "> " + item.text.toStdString() + (item.isEnabled ? "" : " disabled") + " {";
            const auto inner = dump (*item.subMenu);
            for (std::size_t i = 0; i < inner.size(); ++i)
                line += (i == 0 ? "" : ", ") + inner[i];
            line += "}";
        }
        else
            line = std::to_string (item.itemID) + " " + item.text.toStdString() + (item.isEnabled ? "" : " disabled")
                 + (item.isTicked ? " ticked" : "");

        lines.push_back (line);
    }

    return lines;
}

class MenuFixture : public ::testing::Test
{
protected:
    void SetUp() override { makeMenu(); }

    void TearDown() override
    {
        menu.reset();
        pump();
    }

    void makeMenu()
    {
        menu = std::make_unique<UserPresetMenu> (processor.makeUserPresetAdapter(), &parent);
        menu->onCurrentNameChanged = [this] (const juce::String& name) { namesLoaded.push_back (name.toStdString()); };
        menu->onPresetsChanged = [this] { ++presetsChanged; };
        // No desktop runs under Xvfb: record the folder instead of opening a file browser.
        menu->revealFolder = [this] (const juce::File& f) { revealed.push_back (f.getFullPathName().toStdString()); };
    }

    void addPreset (const std::string& fileName, const std::string& name)
    {
        presettest::writeFile (folder / fileName, presetText (name));
    }

    // Every file in the preset folder with its bytes.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator (folder, ec))
            files[entry.path().filename().string()] = presettest::readFile (entry.path());
        return files;
    }

    // The user section after a factory item, as the editor builds it.
    juce::PopupMenu buildMenu()
    {
        juce::PopupMenu popup;
        popup.addItem (1, "Factory");
        menu->addToMenu (popup);
        return popup;
    }

    void setAmount (float normalised)
    {
        processor.apvts.getParameter ("amount")->setValueNotifyingHost (normalised);
    }

    float amount() { return processor.apvts.getParameter ("amount")->getValue(); }

    presettest::TempFolder home;
    presettest::ScopedEnv appData { "APPDATA", home.path().string() };
    fs::path folder = home.path() / "Tesmar Audio" / "Presets" / "Wendrel De-Esser";
    wendrel::WendrelAudioProcessor processor;
    juce::Component parent;
    std::vector<std::string> namesLoaded;
    int presetsChanged = 0;
    std::vector<std::string> revealed;
    std::unique_ptr<UserPresetMenu> menu; // last, so it goes before what it points to
};
} // namespace menutest
