/* Small tools for the test guest that busybox lacks. Built static on the
 * host and put into the guest's initramfs.
 *
 *   guesthelper runas UID GID[,GID...] PROG [ARG...]
 *       runs PROG with that user id, primary group (the first) and
 *       supplementary groups (all of them).
 *   guesthelper nodes PREFIX GID MODE
 *       stays in the background and gives every device node whose name
 *       starts with PREFIX, as the kernel announces it (uevent), to group
 *       GID with the octal MODE: what a udev rule does on a desktop.
 *   guesthelper keywait DEVICE SECONDS
 *       prints "key CODE VALUE" for each key event read from an evdev
 *       DEVICE; exits 0 after the first key press, 1 when SECONDS pass
 *       without one.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/input.h>
#include <linux/netlink.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int runas(int argc, char **argv)
{
    if (argc < 5) {
        fputs("usage: guesthelper runas UID GID[,GID...] PROG [ARG...]\n", stderr);
        return 2;
    }
    uid_t uid = (uid_t)strtoul(argv[2], NULL, 10);
    gid_t groups[32];
    int count = 0;
    for (char *s = strtok(argv[3], ","); s && count < 32; s = strtok(NULL, ","))
        groups[count++] = (gid_t)strtoul(s, NULL, 10);
    if (count == 0 || setgroups((size_t)count, groups) != 0 || setgid(groups[0]) != 0
        || setuid(uid) != 0) {
        perror("guesthelper runas");
        return 126;
    }
    /* A shell starts background jobs with SIGINT ignored; a program
     * started from a terminal has it at its default. */
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    execvp(argv[4], argv + 4);
    perror("guesthelper runas: exec");
    return 127;
}

static int nodes(int argc, char **argv)
{
    if (argc != 5) {
        fputs("usage: guesthelper nodes PREFIX GID MODE\n", stderr);
        return 2;
    }
    const char *prefix = argv[2];
    const gid_t gid = (gid_t)strtoul(argv[3], NULL, 10);
    const mode_t mode = (mode_t)strtoul(argv[4], NULL, 8);
    int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    struct sockaddr_nl addr = {.nl_family = AF_NETLINK, .nl_groups = 1};
    if (fd < 0 || bind(fd, (struct sockaddr *)&addr, sizeof addr) != 0) {
        perror("guesthelper nodes");
        return 1;
    }
    if (fork() != 0)
        return 0; /* listening: the caller goes on */
    setsid();
    char buf[8192];
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf - 1, 0);
        if (n <= 0)
            continue;
        buf[n] = 0;
        const char *action = NULL, *name = NULL;
        for (const char *p = buf; p < buf + n; p += strlen(p) + 1) {
            if (strncmp(p, "ACTION=", 7) == 0)
                action = p + 7;
            else if (strncmp(p, "DEVNAME=", 8) == 0)
                name = p + 8;
        }
        if (!action || !name || strcmp(action, "add") != 0
            || strncmp(name, prefix, strlen(prefix)) != 0)
            continue;
        char path[300];
        snprintf(path, sizeof path, "/dev/%s", name);
        if (chown(path, 0, gid) != 0 || chmod(path, mode) != 0)
            perror(path);
    }
}

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static int keywait(int argc, char **argv)
{
    if (argc != 4) {
        fputs("usage: guesthelper keywait DEVICE SECONDS\n", stderr);
        return 2;
    }
    int fd = open(argv[2], O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        perror(argv[2]);
        return 2;
    }
    const double end = now() + atof(argv[3]);
    /* Ready to read: the host may press the key now. */
    printf("keywait ready\n");
    fflush(stdout);
    for (;;) {
        const double left = end - now();
        if (left <= 0)
            return 1;
        struct pollfd p = {.fd = fd, .events = POLLIN};
        const int r = poll(&p, 1, (int)(left * 1000) + 1);
        if (r < 0 && errno != EINTR)
            return 2;
        if (r <= 0)
            continue;
        struct input_event ev;
        ssize_t n;
        while ((n = read(fd, &ev, sizeof ev)) == (ssize_t)sizeof ev) {
            if (ev.type != EV_KEY)
                continue;
            printf("key %u %d\n", ev.code, ev.value);
            fflush(stdout);
            if (ev.value == 1)
                return 0;
        }
    }
}

int main(int argc, char **argv)
{
    if (argc >= 2 && strcmp(argv[1], "runas") == 0)
        return runas(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "nodes") == 0)
        return nodes(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "keywait") == 0)
        return keywait(argc, argv);
    fputs("usage: guesthelper runas|nodes|keywait ...\n", stderr);
    return 2;
}
