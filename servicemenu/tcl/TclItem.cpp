/*
 * Builds the text rows of a menu and turns tick events into actions. Drawing runs through the
 * virtual GetCaption, so an item that shows a value mostly just composes another caption and
 * leaves placing and colour to the base class. Ticks record whether the cursor is on an item and
 * lead to a step of a value, a cursor move in the parent menu, or a push or pop on the menu stack.
 * Values, flags and lists stay with their owners and are only pointed to, so they must outlive the
 * items.
 */
#include "servicemenu/tcl/TclItem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "servicemenu/tcl/TclMenu.h"
#include "servicemenu/tcl/TclTest.h"

namespace {

constexpr const char* kNULL_TEXT = "(null)";

// Texts one after another into out, cut to size - 1 characters.
void compose(char* out, size_t size, std::initializer_list<const char*> texts) {
    // The count runs on across the texts, so they share the one limit. In 64 bytes, a
    // two-character arrow leaves 61 for the caption. The size must be at least 1, since the NUL is
    // written in every case, and no text may be null or lie in out itself.
    size_t n = 0;
    for (const char* t : texts) {
        for (; *t != '\0' && n + 1 < size; ++t) out[n++] = *t;
    }
    out[n] = '\0';
}

const char* orNull(const char* text) { return text != nullptr ? text : kNULL_TEXT; }

}  // namespace

int TclFormat(char* out, size_t size, const char* format, ...) {
    if (size == 0) return 0;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out, size, format, args);
    va_end(args);
    // A format error leaves an empty text, not a half-written one.
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the full text would need. If that is 70 with a size of 64, 63
    // characters were stored, and 63 is returned.
    return n < int(size) ? n : int(size) - 1;
}

// TCL_ITEM

TCL_ITEM::TCL_ITEM(const char* caption) : TCL_ITEM(caption, 0) {}

TCL_ITEM::TCL_ITEM(const char* caption, unsigned long option) : m_option(option) { SetCaption(caption); }

TCL_ITEM::~TCL_ITEM() = default;

void TCL_ITEM::SetCaption(const char* caption) { compose(m_caption, sizeof(m_caption), {orNull(caption)}); }

void TCL_ITEM::OnTick(unsigned long) {}

// The caption comes from the virtual getter, so it is composed afresh for this draw.
TCL_LOCATOR TCL_ITEM::OnRender(const TCL_LOCATOR& at) {
    if (!GetVisible()) return at;
    DrawRow(at, GetCaption());
    TCL_LOCATOR next(at);
    return next.Move(0, 1);
}

void TCL_ITEM::DrawRow(const TCL_LOCATOR& at, const char* text) {
    TCL_DRAW* draw = TCL_DRAW::m_this;
    // Without an engine nothing is drawn, but OnRender still advances the row, so the layout stays
    // the same.
    if (draw == nullptr) return;
    draw->DrawText(at, text, GetDisabled() ? kTCL_COLOR_GREY : kTCL_COLOR_WHITE, GetCaptionAlign(),
                   GetCaptionOption());
}

TCL_TEST* TCL_ITEM::GetParentTest() { return m_pMenu != nullptr ? m_pMenu->GetParentTest() : nullptr; }

const char* TCL_ITEM::GetCaption() { return m_caption; }

TCL_TEXT_ALIGN TCL_ITEM::GetCaptionAlign() { return m_align; }

unsigned long TCL_ITEM::GetCaptionOption() { return m_option; }

long TCL_ITEM::GetVisible() { return m_visible; }

long TCL_ITEM::GetDisabled() { return m_disabled; }

long TCL_ITEM::IsCursorAvailable() { return 0; }

// TCL_CURSOR_ITEM

TCL_CURSOR_ITEM::TCL_CURSOR_ITEM(const char* caption) : TCL_ITEM(caption) {}

void TCL_CURSOR_ITEM::OnTick(unsigned long events) {
    // Stored before the early return, so that the arrow also disappears on the tick after the
    // cursor has left.
    m_cursor = events & kTCL_EVENT_CURSOR;
    if (!m_cursor) return;
    // At most one action per tick: decide wins over previous, and previous over next.
    if (events & kTCL_EVENT_DECIDE) {
        OnDecide();
    } else if (events & kTCL_EVENT_PREVIOUS) {
        OnPrevious();
    } else if (events & kTCL_EVENT_NEXT) {
        OnNext();
    }
}

const char* TCL_CURSOR_ITEM::GetCaption() {
    // Both prefixes are two characters wide, so the caption doesn't shift as the cursor comes and
    // goes. The buffer is reused, so the returned text holds only until the next call.
    compose(m_buffer, sizeof(m_buffer), {m_cursor ? "->" : "  ", m_caption});
    return m_buffer;
}

// A hidden or disabled item can't take the cursor.
long TCL_CURSOR_ITEM::IsCursorAvailable() { return GetVisible() && !GetDisabled(); }

void TCL_CURSOR_ITEM::OnDecide() {}

// By default these events leave the item and move the menu's cursor; a derived item may override
// them.
void TCL_CURSOR_ITEM::OnPrevious() {
    if (m_pMenu != nullptr) m_pMenu->MoveCursor(-1);
}

void TCL_CURSOR_ITEM::OnNext() {
    if (m_pMenu != nullptr) m_pMenu->MoveCursor(1);
}

long TCL_CURSOR_ITEM::GetChanged() { return m_changed; }

// The value items raise this flag when they step. It stays up until a caller sets it to 0.
void TCL_CURSOR_ITEM::SetChanged(long changed) { m_changed = changed; }

// TCL_LINK_ITEM

TCL_LINK_ITEM::TCL_LINK_ITEM(const char* caption, TCL_MENU* linked) : TCL_CURSOR_ITEM(caption), m_pLinked(linked) {}

void TCL_LINK_ITEM::OnDecide() {
    TCL_TEST* test = GetParentTest();
    // An item whose menu is on no stack ignores the press.
    if (test == nullptr) return;
    if (m_pLinked != nullptr) {
        test->AddMenu(m_pLinked);
    } else {
        test->DeleteMenu();
    }
}

// TCL_INTEGER_ITEM

TCL_INTEGER_ITEM::TCL_INTEGER_ITEM(const char* format, void* value, int minimum, int maximum)
    : TCL_CURSOR_ITEM(format), m_value(static_cast<unsigned char*>(value)), m_min(minimum), m_max(maximum) {}

int TCL_INTEGER_ITEM::GetValue() { return m_value != nullptr ? *m_value : m_min; }

void TCL_INTEGER_ITEM::IncrementValue() {
    if (m_value == nullptr) return;
    // Worked out as an int, so 255 + 1 is 256 and wraps when the maximum is 255; in a byte it
    // would already be 0. With a range of 1 to 10, 10 goes to 11 and so back to 1. A value below
    // the minimum just goes up by one.
    int next = *m_value + 1;
    *m_value = static_cast<unsigned char>(next > m_max ? m_min : next);
    SetChanged(1);
}

void TCL_INTEGER_ITEM::OnDecide() { IncrementValue(); }

// The caption with its arrow is the format: "LEVEL %d" at value 7 reads "->LEVEL 7" under the
// cursor. The zeros supply further int conversions, up to four after the value.
const char* TCL_INTEGER_ITEM::GetCaption() {
    // The format is the program's own caption, never outside text.
    std::snprintf(m_text, sizeof(m_text), TCL_CURSOR_ITEM::GetCaption(), GetValue(), 0, 0, 0, 0);
    return m_text;
}

// TCL_TOGGLE_ITEM

namespace {

// The list must end in a null pointer; a null list counts as empty.
int countTexts(const char** list) {
    int n = 0;
    if (list != nullptr)
        while (list[n] != nullptr) ++n;
    return n;
}

}  // namespace

TCL_TOGGLE_ITEM::TCL_TOGGLE_ITEM(const char* caption, void* value, const char** list)
    : TCL_CURSOR_ITEM(caption), m_value(static_cast<unsigned char*>(value)), m_list(list), m_count(countTexts(list)) {}

int TCL_TOGGLE_ITEM::GetValue() { return m_value != nullptr ? *m_value : 0; }

// Unlike IncrementValue, this doesn't raise the changed flag.
void TCL_TOGGLE_ITEM::SetValue(int value) {
    if (m_value == nullptr) return;
    *m_value = static_cast<unsigned char>(value > m_count - 1 ? m_count - 1 : value);
}

void TCL_TOGGLE_ITEM::IncrementValue() {
    if (m_value != nullptr) {
        // With three texts, 2 goes to 3 and so back to 0. A byte already past the end also returns
        // to 0.
        int next = *m_value + 1;
        *m_value = static_cast<unsigned char>(next >= m_count ? 0 : next);
    }
    SetChanged(1);
}

void TCL_TOGGLE_ITEM::SetValueList(const char** list) {
    // The old index means nothing in the new list, so the watched byte goes back to the first
    // text.
    if (m_value != nullptr) *m_value = 0;
    m_list = list;
    m_count = countTexts(list);
    m_text[0] = '\0';
}

void TCL_TOGGLE_ITEM::OnDecide() { IncrementValue(); }

const char* TCL_TOGGLE_ITEM::GetCaption() {
    const char* text = kNULL_TEXT;
    if (m_count > 0) {
        int value = GetValue();
        // Only the index is limited, not the byte: 5 with three texts shows text 2 and stays 5
        // until the next step.
        text = m_list[value < m_count ? value : m_count - 1];
    }
    compose(m_text, sizeof(m_text), {TCL_CURSOR_ITEM::GetCaption(), text});
    return m_text;
}

// TCL_STRING_ITEM

TCL_STRING_ITEM::TCL_STRING_ITEM(const char* caption, const char* value) : TCL_ITEM(caption), m_value(value) {}

const char* TCL_STRING_ITEM::GetCaption() {
    // Caption and value share the 63 characters, so a caption of 20 leaves 43 for the value.
    compose(m_text, sizeof(m_text), {m_caption, orNull(m_value)});
    return m_text;
}

// TCL_BOOL_ITEM

TCL_BOOL_ITEM::TCL_BOOL_ITEM(const char* caption, const long* flag, const char* trueText, const char* falseText)
    : TCL_ITEM(caption), m_flag(flag) {
    compose(m_trueText, sizeof(m_trueText) - 1, {orNull(trueText)});
    compose(m_falseText, sizeof(m_falseText) - 1, {orNull(falseText)});
}

const char* TCL_BOOL_ITEM::GetCaption() {
    // The flag is read at this call, and any value but 0 counts as true.
    const char* text = m_flag == nullptr ? kNULL_TEXT : *m_flag ? m_trueText : m_falseText;
    compose(m_text, sizeof(m_text), {m_caption, text});
    return m_text;
}

// TCL_TITLE_ITEM

TCL_TITLE_ITEM::TCL_TITLE_ITEM(const char* caption) : TCL_TITLE_ITEM(caption, 0UL) {}

TCL_TITLE_ITEM::TCL_TITLE_ITEM(const char* caption, unsigned long option) : TCL_ITEM(caption, option) {
    SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
}

// The UL matters: a plain 0 would fit both the option and the subtitle constructor, and the call
// would be ambiguous.
TCL_TITLE_ITEM::TCL_TITLE_ITEM(const char* caption, const char* subtitle) : TCL_TITLE_ITEM(caption, 0UL) {
    SetSubTitle(subtitle);
}

void TCL_TITLE_ITEM::SetSubTitle(const char* subtitle) {
    compose(m_subtitle, sizeof(m_subtitle) - 1, {subtitle != nullptr ? subtitle : ""});
}

const char* TCL_TITLE_ITEM::GetSubTitle() { return m_subtitle; }

// From row 3, the caption takes row 3 and the next item starts at row 5. With a subtitle on row 4,
// it starts at row 6.
TCL_LOCATOR TCL_TITLE_ITEM::OnRender(const TCL_LOCATOR& at) {
    if (!GetVisible()) return at;
    TCL_LOCATOR next = TCL_ITEM::OnRender(at);
    const char* subtitle = GetSubTitle();
    if (subtitle != nullptr && subtitle[0] != '\0') {
        DrawRow(next, subtitle);
        next.Move(0, 1);
    }
    return next.Move(0, 1);
}

// TCL_GUIDE_ITEM

TCL_GUIDE_ITEM::TCL_GUIDE_ITEM(const char* caption, long exitOnDecide) : TCL_GUIDE_ITEM(caption, exitOnDecide, 0, 0) {}

TCL_GUIDE_ITEM::TCL_GUIDE_ITEM(const char* caption, long exitOnDecide, unsigned long option, long bottom)
    : TCL_ITEM(caption, option), m_exitOnDecide(exitOnDecide), m_bottom(bottom) {
    SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
}

long TCL_GUIDE_ITEM::GetExitOnDecide() { return m_exitOnDecide; }

void TCL_GUIDE_ITEM::SetExitOnDecide(long exitOnDecide) { m_exitOnDecide = exitOnDecide; }

void TCL_GUIDE_ITEM::OnTick(unsigned long events) {
    // The cursor bit isn't tested, so the guide reacts to decide wherever the cursor stands.
    if (!GetExitOnDecide() || !(events & kTCL_EVENT_DECIDE)) return;
    if (TCL_TEST* test = GetParentTest()) test->DeleteMenu();
}

TCL_LOCATOR TCL_GUIDE_ITEM::OnRender(const TCL_LOCATOR& at) {
    if (!GetVisible()) return at;
    if (!m_bottom) {
        // From row 10, the caption goes on row 11 and the next free row is 12.
        TCL_LOCATOR below(at);
        return TCL_ITEM::OnRender(below.Move(0, 1));
    }
    // Centred on the row just below the framework's screen (its height in
    // cells; the width when the screen stands on its side).
    TCL_DRAW* draw = TCL_DRAW::m_this;
    bool vertical = draw != nullptr && draw->IsVertical();
    int width = draw != nullptr ? draw->GetScreenWidth() : TCL_DRAW::kSCREEN_WIDTH;
    int height = draw != nullptr ? draw->GetScreenHeight() : TCL_DRAW::kSCREEN_HEIGHT;
    const char* text = GetCaption();
    int length = static_cast<int>(std::strlen(text));
    // The incoming locator is ignored. A caption of 21 characters starts at 26 - 10 = 16 on row
    // 24; on its side, at 12 - 10 = 2 on row 53. The column is worked out here because
    // TclStandardDraw ignores the alignment.
    TCL_LOCATOR place((vertical ? height : width) / 2 - length / 2, vertical ? width : height);
    DrawRow(place, text);
    return place.Move(0, 1);
}
