// The block rule of the block-wise readings: what part of a block reply is
// data, and the line a block becomes in the capture file and view.
#pragma once

#include <string>
#include <string_view>

namespace talpex {

// The line a block reply becomes (CaptureBlock). The end-of-data reply (second
// character "]") stays as it is, for instance ".]}". Any other reply gives
// three spaces followed by its data part: the characters from six positions
// after its first "." up to, not including, the next "}" (to the end of the
// reply when there is none). A block longer than the printer's usual 128
// characters is kept whole: no data of a reading is dropped.
std::string CaptureBlockOf(std::string_view reply);

// The printer refused: the reply's second character is "-".
bool IsRefusedBlockReply(std::string_view reply);

// The block marks the end of the reading: its second character is "]".
bool IsEndBlock(std::string_view block);

}  // namespace talpex
