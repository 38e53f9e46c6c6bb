// Linked with every object of the five core layers and nothing above them
// (see CMakeLists.txt): a core function that calls into app/ or a front end
// leaves an undefined symbol, and this program does not link.
int main() { return 0; }
