#pragma once

// JUCE's assertions only print a line ("JUCE Assertion failure in ...") on the standard
// error when no debugger is attached, and ctest fails any test whose output holds one.
// A test that feeds the framework hostile input on purpose, where its argument checks
// are expected to fire, holds one of these for that scope: the lines go nowhere.

#include <iostream>
#include <sstream>

class AssertionsAttendues
{
public:
    AssertionsAttendues() : precedent (std::cerr.rdbuf (muet.rdbuf())) {}
    ~AssertionsAttendues() { std::cerr.rdbuf (precedent); }

    AssertionsAttendues (const AssertionsAttendues&) = delete;
    AssertionsAttendues& operator= (const AssertionsAttendues&) = delete;

private:
    std::ostringstream muet;
    std::streambuf* precedent;
};
