/*
 * Builds terminals from a default one: the interactive kind turns its facts on, the redirected
 * kind leaves them at their defaults and takes only a size.
 */
#include "support/fake_terminal.hpp"

namespace bramwick::testing {

FakeTerminal FakeTerminal::interactive(ScreenSize size) {
    FakeTerminal terminal;
    terminal.facts.inputIsTerminal = true;
    terminal.facts.outputIsTerminal = true;
    terminal.facts.outputReachesTerminal = true;
    terminal.facts.canPlaceCursor = true;
    terminal.size = size;
    return terminal;
}

FakeTerminal FakeTerminal::redirected(ScreenSize size) {
    FakeTerminal terminal;
    terminal.size = size;
    return terminal;
}

}  // namespace bramwick::testing
