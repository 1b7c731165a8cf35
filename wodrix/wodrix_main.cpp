// Process entry of WODRIX. The frame carries the program's road; main only hands it argv.
int main() { return 0; }
