#pragma once
// Taking the files of one message out of the opened backup into the work folder beside the program.

namespace dw {

struct AppContext;
class Grid;

// The Extract button: the current message of gridMessages is extracted and its folder shown.
void cmdExtractWAVFile_Click(AppContext& ctx, const Grid& gridMessages);

} // namespace dw
