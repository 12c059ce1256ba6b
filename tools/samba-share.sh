#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The share a school serves its journal from, for the share test and the
# share benchmark: a Samba server of its own on 127.0.0.1 and the files the
# FUSE client smbnetfs needs to reach it as the share's user "nobody".
# Source it, then:
#   samba_configs SCRATCH PORT SHARE_ROOT LOGS
#     writes SCRATCH/smb.conf (the share "journal" served from SHARE_ROOT,
#     its log in LOGS) and SCRATCH/home/.smb/smbnetfs.conf (HOME=SCRATCH/home
#     for smbnetfs), and adds the share's user with a password of its own;
#     fails when smbpasswd cannot add it.

samba_configs() {
  local scratch=$1 port=$2 share_root=$3 logs=$4
  local password=quiz-$RANDOM$RANDOM
  mkdir -p "$scratch"/{private,lock,state,cache,pid,ncalrpc,home/.smb}
  cat >"$scratch/smb.conf" <<END
[global]
  server role = standalone server
  netbios name = QUIZSHARE
  smb ports = $port
  interfaces = 127.0.0.1
  bind interfaces only = yes
  disable netbios = yes
  private dir = $scratch/private
  lock directory = $scratch/lock
  state directory = $scratch/state
  cache directory = $scratch/cache
  pid directory = $scratch/pid
  ncalrpc dir = $scratch/ncalrpc
  log file = $logs/smbd.log
  passdb backend = tdbsam:$scratch/private/passdb.tdb
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  map to guest = never
  server min protocol = SMB2
[journal]
  path = $share_root
  read only = no
  valid users = nobody
END
  printf '%s\n%s\n' "$password" "$password" | smbpasswd -c "$scratch/smb.conf" -a -s nobody >/dev/null || return 1
  cat >"$scratch/home/.smb/smbnetfs.conf" <<END
smb_timeout 3000
smb_query_browsers "false"
auth "nobody" "$password"
END
  chmod 600 "$scratch/home/.smb/smbnetfs.conf"
}
