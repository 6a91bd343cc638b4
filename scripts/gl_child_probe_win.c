/* Setup's probe of Wine's X11 driver: a full-screen top-level window with an OpenGL child window
 * over its middle that clears to pure green and swaps its buffers several times a second, the way
 * the saver's scene window does (no private device context: the DC is taken per frame). The parent
 * is black. setup.sh reads the X screen (xwd) while it runs: the middle of the screen must turn
 * green. The program ends by itself after the number of seconds given on its command line (10 by
 * default).
 *
 *   gl_child_probe.exe [SECONDS]
 */
#include <windows.h>
#include <GL/gl.h>
#include <stdlib.h>

static HGLRC context;

static void DrawFrame(HWND child)
{
    HDC dc = GetDC(child);
    wglMakeCurrent(dc, context);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    SwapBuffers(dc);
    wglMakeCurrent(NULL, NULL);
    ReleaseDC(child, dc);
}

static LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        PIXELFORMATDESCRIPTOR pfd;
        HDC dc = GetDC(window);
        ZeroMemory(&pfd, sizeof(pfd));
        pfd.nSize = sizeof(pfd);
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 24;
        pfd.cDepthBits = 16;
        pfd.iLayerType = PFD_MAIN_PLANE;
        SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
        context = wglCreateContext(dc);
        ReleaseDC(window, dc);
        if (!context)
            return -1;
        SetTimer(window, 1, 100, NULL);
        return 0;
    }
    case WM_TIMER:
        InvalidateRect(window, NULL, FALSE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        DrawFrame(window);
        return 0;
    }
    case WM_DESTROY:
        wglMakeCurrent(NULL, NULL);
        if (context)
            wglDeleteContext(context);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

static LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    const int seconds = commandLine && *commandLine ? atoi(commandLine) : 10;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    WNDCLASSA wc;
    HWND parent;
    MSG message;
    (void)previous;
    (void)show;

    ZeroMemory(&wc, sizeof(wc));
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = instance;
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = "KelvaneProbeParent";
    RegisterClassA(&wc);
    wc.lpfnWndProc = ChildProc;
    wc.lpszClassName = "KelvaneProbeChild";
    RegisterClassA(&wc);

    parent = CreateWindowExA(WS_EX_TOPMOST, "KelvaneProbeParent", "GL child probe",
                             WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height, NULL, NULL,
                             instance, NULL);
    if (!parent)
        return 2;
    /* The child covers the middle half of the screen, away from the parent's origin, so that a
     * frame copied to the wrong place or not at all leaves the middle black. */
    if (!CreateWindowExA(0, "KelvaneProbeChild", "", WS_CHILD | WS_VISIBLE | WS_DISABLED, width / 4,
                         height / 4, width / 2, height / 2, parent, NULL, instance, NULL))
        return 3;
    SetTimer(parent, 1, (UINT)(seconds > 0 ? seconds : 10) * 1000, NULL);
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
