// Process entry: wires the libraries together; start-up lives in startup.cpp.
int main() { return 0; }
