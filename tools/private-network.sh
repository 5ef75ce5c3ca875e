# Sourced by the scripts that run the tests, the sanitizer suites and the benchmark: their runs go
# into a private network namespace in which only loopback is up, so that nothing they start can
# reach another address. That needs root and unshare -n; elsewhere they run on the normal
# network, and the script says so. POSIX sh, for bash and sh scripts alike.
#
#   . tools/private-network.sh
#   private_network_check "the tests"   # says why there is none; sets private_network=yes or no
#   in_private_network COMMAND ARGS...  # runs the command in a namespace of its own, or plainly

private_network=no

private_network_check()
{
    if [ "$(id -u)" -ne 0 ]; then
        echo "Not root: $1 run without a private network namespace."
    elif ! unshare -n ip link set lo up 2>/dev/null; then
        echo "No private network namespace here (unshare -n failed): $1 run without one."
    else
        private_network=yes
    fi
}

in_private_network()
{
    if [ "$private_network" = yes ]; then
        unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
    else
        "$@"
    fi
}
