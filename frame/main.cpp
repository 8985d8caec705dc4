#include "frame/frame.h"

int main() { return TiefgrabMain(); }
