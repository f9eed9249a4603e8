/*
 * Passes the whole command line, program name included, to runDemo.
 */
#include <string>
#include <vector>

#include "examples/Demo.h"

int main(int argc, char** argv) {
    return demo::runDemo(std::vector<std::string>(argv, argv + argc));
}
