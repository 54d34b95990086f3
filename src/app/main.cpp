#include "app/hoplet.h"

int main(int argc, char** argv) {
    return hoplet(argc, argv);
}
