// The application module of the Windows build: the real one needs Qt for
// Windows, so this one only has the entry the engine runs.
extern "C" __declspec(dllexport) void velto_app_main() {}
