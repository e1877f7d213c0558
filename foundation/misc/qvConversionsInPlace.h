#pragma once

// The conversions of qvConversions.h for text taken in place, apart from the
// header that nearly every file includes.

namespace misc
{

// ReadNumber's one rule for the characters [first, last), which need no zero
// after them: readers take their words in place.
bool ReadNumber(const char* first, const char* last, double& value);
bool ReadNumber(const char* first, const char* last, float& value);
bool ReadNumber(const char* first, const char* last, long& value);
bool ReadNumber(const char* first, const char* last, int& value);

} // namespace misc
