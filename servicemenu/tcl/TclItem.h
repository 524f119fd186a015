// The items of a menu. Each draws its caption one text row at a time
// through TCL_DRAW::m_this and reacts to the event word of every tick.
// Cursor items turn the decide press and the next and previous events into
// calls. Every caption buffer holds 63 characters and a NUL; a composed
// caption is cut there.
#pragma once

#include "servicemenu/tcl/TclDraw.h"
#include "servicemenu/tcl/TclLocator.h"

#include <cstddef>

class TCL_MENU;
class TCL_TEST;

// printf into a caption buffer, cut at its size like every composed caption;
// the length written.
int TclFormat(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

class TCL_ITEM {
public:
    static constexpr int kCAPTION_SIZE = 64;

    explicit TCL_ITEM(const char* caption);
    TCL_ITEM(const char* caption, unsigned long option);
    virtual ~TCL_ITEM();
    TCL_ITEM(const TCL_ITEM&) = delete;
    TCL_ITEM& operator=(const TCL_ITEM&) = delete;

    virtual void OnTick(unsigned long events);
    // A visible item draws its caption (grey when disabled) and hands back
    // the next row; a hidden one takes no row.
    virtual TCL_LOCATOR OnRender(const TCL_LOCATOR& at);
    virtual const char* GetCaption();
    virtual TCL_TEXT_ALIGN GetCaptionAlign();
    virtual unsigned long GetCaptionOption();
    virtual long GetVisible();
    virtual long GetDisabled();
    virtual long IsCursorAvailable();

    // At most 63 characters; null reads "(null)".
    void SetCaption(const char* caption);
    TCL_MENU* GetParentMenu() { return m_pMenu; }
    void SetCaptionAlign(TCL_TEXT_ALIGN align) { m_align = align; }
    void SetCaptionOption(unsigned long option) { m_option = option; }
    void SetVisible(long visible) { m_visible = visible; }
    void SetDisabled(long disabled) { m_disabled = disabled; }

protected:
    // One row of text at the locator in this item's colour, align and option.
    void DrawRow(const TCL_LOCATOR& at, const char* text);
    // The stack that holds the item's menu, if any.
    TCL_TEST* GetParentTest();

    TCL_MENU* m_pMenu = nullptr;
    char m_caption[kCAPTION_SIZE] = {};
    TCL_TEXT_ALIGN m_align = TCL_TEXT_ALIGN_LEFT;
    long m_visible = 1;
    long m_disabled = 0;
    unsigned long m_option = 0;

    friend class TCL_MENU;
};

class TCL_CURSOR_ITEM : public TCL_ITEM {
public:
    explicit TCL_CURSOR_ITEM(const char* caption);

    // Under the cursor: decide, else previous, else next.
    void OnTick(unsigned long events) override;
    // "->" under the cursor, else two blanks, then the caption.
    const char* GetCaption() override;
    long IsCursorAvailable() override;
    virtual void OnDecide();
    virtual void OnPrevious();
    virtual void OnNext();
    virtual long GetChanged();
    virtual void SetChanged(long changed);

protected:
    unsigned long m_cursor = 0;   // kTCL_EVENT_CURSOR in the last tick, or 0
    char m_buffer[kCAPTION_SIZE] = {};
    long m_changed = 0;
};

// Pushes its menu on decide, or pops the current one when it has none
// (how an EXIT item leads back).
class TCL_LINK_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_LINK_ITEM(const char* caption, TCL_MENU* linked);
    void OnDecide() override;

protected:
    TCL_MENU* m_pLinked;   // not owned
};

// The cursor caption is a printf format for the byte's value. The format
// is the program's own: a caption taken from outside text must have its
// '%' doubled first.
class TCL_INTEGER_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_INTEGER_ITEM(const char* format, void* value, int minimum, int maximum);

    int GetValue();
    void SetMinValue(int minimum) { m_min = minimum; }
    void SetMaxValue(int maximum) { m_max = maximum; }
    // Up by one, to the minimum past the maximum; there is no step down.
    virtual void IncrementValue();
    void OnDecide() override;
    const char* GetCaption() override;

protected:
    unsigned char* m_value;   // may be null: the item then shows its minimum
    int m_min;
    int m_max;
    char m_text[kCAPTION_SIZE] = {};
};

// Steps through a null-ended list of texts.
class TCL_TOGGLE_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_TOGGLE_ITEM(const char* caption, void* value, const char** list);

    int GetValue();
    // Values past the list's end become its last.
    void SetValue(int value);
    void IncrementValue();
    // Value 0 with the new list.
    void SetValueList(const char** list);
    void OnDecide() override;
    // A value past the end shows the last text; no texts read "(null)".
    const char* GetCaption() override;

protected:
    unsigned char* m_value;   // may be null: the item then shows value 0
    const char** m_list;
    int m_count;
    char m_text[kCAPTION_SIZE] = {};
};

// The caption and a text that is read again at every render.
class TCL_STRING_ITEM : public TCL_ITEM {
public:
    TCL_STRING_ITEM(const char* caption, const char* value);
    const char* GetCaption() override;

protected:
    const char* m_value;   // not owned
    char m_text[kCAPTION_SIZE] = {};
};

// The caption and one of two texts, by a watched flag.
class TCL_BOOL_ITEM : public TCL_ITEM {
public:
    // The texts are copied (62 characters at most).
    TCL_BOOL_ITEM(const char* caption, const long* flag, const char* trueText, const char* falseText);
    const char* GetCaption() override;

protected:
    const long* m_flag;   // not owned
    char m_text[kCAPTION_SIZE] = {};
    char m_trueText[kCAPTION_SIZE] = {};
    char m_falseText[kCAPTION_SIZE] = {};
};

// Caption, optional subtitle, then a blank row: two or three rows.
class TCL_TITLE_ITEM : public TCL_ITEM {
public:
    explicit TCL_TITLE_ITEM(const char* caption);
    TCL_TITLE_ITEM(const char* caption, unsigned long option);
    TCL_TITLE_ITEM(const char* caption, const char* subtitle);

    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    virtual const char* GetSubTitle();
    // At most 62 characters; null empties it.
    void SetSubTitle(const char* subtitle);

protected:
    char m_subtitle[kCAPTION_SIZE] = {};
};

// A blank row, then the caption; or, at the bottom, centred on the row
// below the framework's screen. With exit-on-decide any decide press on its
// menu pops the menu.
class TCL_GUIDE_ITEM : public TCL_ITEM {
public:
    TCL_GUIDE_ITEM(const char* caption, long exitOnDecide);
    TCL_GUIDE_ITEM(const char* caption, long exitOnDecide, unsigned long option, long bottom);

    void OnTick(unsigned long events) override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    virtual long GetExitOnDecide();
    virtual void SetExitOnDecide(long exitOnDecide);

protected:
    long m_exitOnDecide;
    long m_bottom;
};
