#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The share a school serves its journal from over SSH, for the share test
# and the share benchmark: an sshd of its own on 127.0.0.1 that lets root in
# with a key of its own only, and the options sshfs needs to reach it.
# Source it, then:
#   ssh_configs SCRATCH PORT
#     makes the host and client keys in SCRATCH/ssh and SCRATCH/ssh/sshd_config
#     (start it with /usr/sbin/sshd -D -e -f SCRATCH/ssh/sshd_config), and
#     sets ssh_options to the options sshfs needs to reach it:
#     sshfs -f "${ssh_options[@]}" root@127.0.0.1:FOLDER MOUNTPOINT

ssh_configs() {
  local scratch=$1 port=$2
  mkdir -p "$scratch/ssh" /run/sshd
  ssh-keygen -q -t ed25519 -N '' -f "$scratch/ssh/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$scratch/ssh/client_key"
  cp "$scratch/ssh/client_key.pub" "$scratch/ssh/authorized_keys"
  cat >"$scratch/ssh/sshd_config" <<END
Port $port
ListenAddress 127.0.0.1
HostKey $scratch/ssh/host_key
PidFile none
AuthorizedKeysFile $scratch/ssh/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
END
  ssh_options=(-p "$port" -o "IdentityFile=$scratch/ssh/client_key,StrictHostKeyChecking=no"
    -o "UserKnownHostsFile=/dev/null,reconnect,LogLevel=ERROR")
}
