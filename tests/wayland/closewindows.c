/* A weston module for the tests: weston's headless backend has no input, so nothing can press
 * a window's close button. Each line written to the FIFO that WYRMTALLY_CLOSE_FIFO names asks
 * every top-level window with that title to close, as a click on its close button would. */

#include <libweston/libweston.h>
#if __has_include(<libweston/desktop.h>)
#include <libweston/desktop.h>
#else
#include <libweston-desktop/libweston-desktop.h>
#endif
#include <wayland-server-core.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct closer {
    struct weston_compositor* compositor;
    char line[512];
    size_t length;
};

static enum wl_iterator_result close_if_titled(struct wl_resource* resource, void* title)
{
    if (strcmp(wl_resource_get_class(resource), "wl_surface") != 0)
        return WL_ITERATOR_CONTINUE;
    struct weston_surface* surface = wl_resource_get_user_data(resource);
    struct weston_desktop_surface* window =
        surface ? weston_surface_get_desktop_surface(surface) : NULL;
    const char* shown = window ? weston_desktop_surface_get_title(window) : NULL;
    if (shown && strcmp(shown, title) == 0) {
        weston_log("closewindows: closing \"%s\"\n", shown);
        weston_desktop_surface_close(window);
    }
    return WL_ITERATOR_CONTINUE;
}

static void close_titled(struct closer* closer, const char* title)
{
    struct wl_list* clients = wl_display_get_client_list(closer->compositor->wl_display);
    struct wl_client* client;
    wl_client_for_each(client, clients)
        wl_client_for_each_resource(client, close_if_titled, (void*)title);
}

static int on_request(int fd, uint32_t mask, void* data)
{
    struct closer* closer = data;
    (void)mask;
    for (;;) {
        char c;
        const ssize_t got = read(fd, &c, 1);
        if (got <= 0)
            return 0;
        if (c != '\n') {
            if (closer->length + 1 < sizeof closer->line)
                closer->line[closer->length++] = c;
            continue;
        }
        closer->line[closer->length] = '\0';
        closer->length = 0;
        close_titled(closer, closer->line);
    }
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[])
{
    (void)argc;
    (void)argv;
    const char* path = getenv("WYRMTALLY_CLOSE_FIFO");
    if (!path) {
        weston_log("closewindows: WYRMTALLY_CLOSE_FIFO is not set\n");
        return -1;
    }
    /* Opened for writing too, so the FIFO never reports a hang-up between writers. */
    const int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        weston_log("closewindows: cannot open %s: %s\n", path, strerror(errno));
        return -1;
    }
    struct closer* closer = calloc(1, sizeof *closer);
    if (!closer) {
        close(fd);
        return -1;
    }
    closer->compositor = compositor;
    wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), fd, WL_EVENT_READABLE,
                         on_request, closer);
    weston_log("closewindows: listening on %s\n", path);
    return 0;
}
