#include "frame.h"

int main() { return TiefgrabMain(); }
