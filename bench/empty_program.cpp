// The empty program: what starting and ending a process costs, linked like
// the tool. The measure for `tavilorn --version`.
int main() { return 0; }
