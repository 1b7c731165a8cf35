// Process entry of BURMET. The frame carries the program's road; main only hands it argv.
int main() { return 0; }
