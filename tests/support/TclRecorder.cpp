/*
 * Stands in for the menu's draw and sound engines by writing each call into lists instead of
 * drawing or playing. Texts and shapes go into separate lists, both in call order, and pile up
 * until clear(). The render helpers clear the draw engine, render the test once and search what it
 * left, so a test must draw into that same engine for them to find anything.
 */
#include "tests/support/TclRecorder.h"

namespace testsupport {

std::vector<std::pair<std::string, unsigned long>> renderRows(TCL_TEST& test, RecordingDraw& draw) {
    draw.clear();
    test.OnRender(TCL_LOCATOR(0, 0));
    std::vector<std::pair<std::string, unsigned long>> rows;
    for (const auto& t : draw.texts) rows.emplace_back(t.text, t.colour);
    return rows;
}

bool rendered(TCL_TEST& test, RecordingDraw& draw, const std::string& text) {
    for (const auto& row : renderRows(test, draw))
        if (row.first.find(text) != std::string::npos) return true;
    return false;
}

// The first match in draw order decides. 0 also stands for no match, so rendered() is needed to
// tell that from a colour of 0.
unsigned long renderedColour(TCL_TEST& test, RecordingDraw& draw, const std::string& text) {
    for (const auto& row : renderRows(test, draw))
        if (row.first.find(text) != std::string::npos) return row.second;
    return 0;
}

void RecordingDraw::DrawText(int column, int row, unsigned long colour, const char* text) {
    // Null text is logged as "<null>", since a std::string can't be built from a null pointer. The
    // closing false marks the column and row form, true the locator form.
    texts.push_back({column, row, colour, TCL_TEXT_ALIGN_LEFT, 0, text != nullptr ? text : "<null>", false});
}

void RecordingDraw::DrawText(const TCL_LOCATOR& at, const char* text, unsigned long colour, TCL_TEXT_ALIGN align,
                             unsigned long option) {
    texts.push_back({at.column, at.row, colour, align, option, text != nullptr ? text : "<null>", true});
}

void RecordingDraw::DrawLine(int x0, int y0, int x1, int y1, unsigned long colour) {
    shapes.push_back({DrawnShape::LINE, x0, y0, x1, y1, colour, {}});
}

void RecordingDraw::DrawRectangle(int x0, int y0, int x1, int y1, unsigned long colour) {
    shapes.push_back({DrawnShape::RECTANGLE, x0, y0, x1, y1, colour, {}});
}

void RecordingDraw::DrawRectangle(const TCL_LOCATOR& at, const char* text, unsigned long colour) {
    // This form has one corner, so the second is filled with zeros.
    shapes.push_back({DrawnShape::TEXT_RECTANGLE, at.column, at.row, 0, 0, colour, text != nullptr ? text : "<null>"});
}

void RecordingDraw::clear() {
    texts.clear();
    shapes.clear();
}

std::vector<std::string> RecordingDraw::cells() const {
    std::vector<std::string> out;
    // A text START at column 3, row 7 becomes "3,7:START".
    for (const DrawnText& t : texts) out.push_back(std::to_string(t.column) + "," + std::to_string(t.row) + ":" + t.text);
    return out;
}

const DrawnText* RecordingDraw::at(int column, int row) const {
    // Searched backwards, so the text drawn last at a cell wins. The pointer holds until texts
    // next changes.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
        if (it->column == column && it->row == row) return &*it;
    return nullptr;
}

// Compares addresses alone: the one CreateBuffer hands out is "buffer", while null or anything
// else is "other".
const char* RecordingSound::nameOf(void* buffer) const { return buffer == &buffer_ ? "buffer" : "other"; }

void RecordingSound::Init() { calls.push_back("Init"); }

void RecordingSound::Exit() { calls.push_back("Exit"); }

void* RecordingSound::CreateBuffer(TclSoundConfig*, TclSoundData*) {
    calls.push_back("CreateBuffer");
    return &buffer_;
}

int RecordingSound::DestroyBuffer(void* buffer) {
    calls.push_back(std::string("DestroyBuffer ") + nameOf(buffer));
    return result;
}

int RecordingSound::PlaySound(void* buffer, long loop) {
    calls.push_back(std::string("PlaySound ") + nameOf(buffer) + " " + std::to_string(loop));
    return result;
}

int RecordingSound::StopSound(void* buffer) {
    calls.push_back(std::string("StopSound ") + nameOf(buffer));
    return result;
}

void RecordingSound::SetOutputRoute(void* buffer, unsigned long a, unsigned long b, unsigned long c) {
    calls.push_back(std::string("SetOutputRoute ") + nameOf(buffer) + " " + std::to_string(a) + " " +
                    std::to_string(b) + " " + std::to_string(c));
}

void RecordingSound::SetOutputLevel(void* buffer, unsigned long a, unsigned long b, unsigned long c) {
    calls.push_back(std::string("SetOutputLevel ") + nameOf(buffer) + " " + std::to_string(a) + " " +
                    std::to_string(b) + " " + std::to_string(c));
}

// Answers with the same result as DestroyBuffer, PlaySound and StopSound, so one value steers all
// four.
int RecordingSound::CanPlaySound() {
    calls.push_back("CanPlaySound");
    return result;
}

}  // namespace testsupport
