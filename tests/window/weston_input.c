/* A weston module for the window tests: a seat with a pointer and a
 * keyboard on a headless weston, driven by commands written to a FIFO,
 * one a line, as a person would use them:
 *   move X Y          the pointer to (X, Y) of the output
 *   button B 1|0      press or release button B (left, right)
 *   key CODE 1|0      press or release the key of that Linux input code
 *   views FILE        write the mapped views (x y w h label) to FILE
 *   shot FILE         write what the output shows to FILE (a PPM picture)
 * The FIFO is named by TIEFGRAB_WESTON_INPUT.
 *   weston --backend=headless-backend.so --modules=weston_input.so */
#include <fcntl.h>
#include <linux/input.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server.h>

#include <libweston/libweston.h>
#include <weston.h>

/* Exported by libweston for its backends, not in its public headers. */
void notify_motion_absolute(struct weston_seat *seat, const struct timespec *time, double x, double y);
void notify_button(struct weston_seat *seat, const struct timespec *time, int32_t button,
		   enum wl_pointer_button_state state);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
		enum wl_keyboard_key_state state, enum weston_key_state_update update_state);
void notify_pointer_frame(struct weston_seat *seat);
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec, const char *seat_name);
void weston_seat_init_pointer(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);

static struct weston_seat seat;
static struct weston_compositor *compositor;
static int fifo = -1;
static char line[4096];
static size_t used;

static void write_views(const char *file)
{
	FILE *f = fopen(file, "w");
	struct weston_view *view;
	char label[256];

	if (!f)
		return;
	wl_list_for_each(view, &compositor->view_list, link) {
		pixman_box32_t *box = pixman_region32_extents(&view->transform.boundingbox);

		label[0] = 0;
		if (view->surface->get_label)
			view->surface->get_label(view->surface, label, sizeof label);
		fprintf(f, "%d %d %d %d %s\n", box->x1, box->y1, box->x2 - box->x1, box->y2 - box->y1,
			label[0] ? label : "-");
	}
	fclose(f);
}

static void write_shot(const char *file)
{
	struct weston_output *output;
	uint32_t *pixels;
	FILE *f;
	int w, h, i;

	if (wl_list_empty(&compositor->output_list))
		return;
	output = wl_container_of(compositor->output_list.next, output, link);
	w = output->current_mode->width;
	h = output->current_mode->height;
	pixels = malloc((size_t)w * (size_t)h * 4);
	f = fopen(file, "wb");
	if (pixels && f &&
	    compositor->renderer->read_pixels(output, PIXMAN_a8r8g8b8, pixels, 0, 0, (uint32_t)w, (uint32_t)h) == 0) {
		fprintf(f, "P6\n%d %d\n255\n", w, h);
		for (i = 0; i < w * h; i++) {
			unsigned char rgb[3] = {pixels[i] >> 16, pixels[i] >> 8, pixels[i]};

			fwrite(rgb, 1, 3, f);
		}
	}
	if (f)
		fclose(f);
	free(pixels);
}

static void run(char *command)
{
	struct timespec now;
	char file[1024];
	double x, y;
	char button[16];
	int code, down;

	weston_compositor_get_time(&now);
	if (sscanf(command, "move %lf %lf", &x, &y) == 2) {
		notify_motion_absolute(&seat, &now, x, y);
		notify_pointer_frame(&seat);
	} else if (sscanf(command, "button %15s %d", button, &down) == 2) {
		notify_button(&seat, &now, strcmp(button, "right") == 0 ? BTN_RIGHT : BTN_LEFT,
			      down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
		notify_pointer_frame(&seat);
	} else if (sscanf(command, "key %d %d", &code, &down) == 2) {
		notify_key(&seat, &now, (uint32_t)code,
			   down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
			   STATE_UPDATE_AUTOMATIC);
	} else if (sscanf(command, "views %1023s", file) == 1 || sscanf(command, "shot %1023s", file) == 1) {
		char tmp[1100];

		/* Written whole, then renamed: the test reads it only when done. */
		snprintf(tmp, sizeof tmp, "%s.part", file);
		if (command[0] == 'v')
			write_views(tmp);
		else
			write_shot(tmp);
		rename(tmp, file);
	}
}

static int readable(int fd, uint32_t mask, void *data)
{
	ssize_t n = read(fd, line + used, sizeof line - 1 - used);
	char *end;

	(void)mask;
	(void)data;
	if (n <= 0)
		return 0;
	used += (size_t)n;
	line[used] = 0;
	while ((end = strchr(line, '\n'))) {
		*end = 0;
		run(line);
		used -= (size_t)(end + 1 - line);
		memmove(line, end + 1, used + 1);
	}
	if (used == sizeof line - 1)
		used = 0;
	return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor *ec, int *argc, char *argv[])
{
	const char *path = getenv("TIEFGRAB_WESTON_INPUT");

	(void)argc;
	(void)argv;
	if (!path)
		return -1;
	compositor = ec;
	/* Read and write, so that the FIFO never reads as ended when a writer closes. */
	fifo = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
	if (fifo < 0)
		return -1;
	weston_seat_init(&seat, ec, "tiefgrab-test");
	weston_seat_init_pointer(&seat);
	if (weston_seat_init_keyboard(&seat, NULL) < 0)
		return -1;
	wl_event_loop_add_fd(wl_display_get_event_loop(ec->wl_display), fifo, WL_EVENT_READABLE, readable, NULL);
	return 0;
}
