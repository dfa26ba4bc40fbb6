// The benchmark's tar.exe under Wine: a Windows program that does nothing
// and exits 0, so that what is left of a run is the installer's own cost
// and the starting of its children.
int main() { return 0; }
