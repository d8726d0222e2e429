#pragma once

class MyListWidget;
class QIcon;
class Task;

// The last steps of every new task, download or upload.
class TaskIntake
{
public:
    // Into the task collection with its active row in list; no save sees it without the row.
    static void registerTask(Task *task, MyListWidget *list, const QIcon &icon);
    // Starts the task on the next pass of the event loop, or queues it; then saves.
    static void startOrQueue(Task *task, bool queue);
};
